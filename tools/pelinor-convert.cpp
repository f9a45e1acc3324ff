// pelinor-convert [--to txt|rtf|html|pdf] INPUT OUTPUT (tools/convert.cpp).
#include "convert.h"

int main(int argc, char **argv)
{
    return runConverter(argc, argv);
}
