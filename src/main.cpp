#include "MDIFrame.h"
#include "Startup.h"
#include "Unit2.h"
#include "platform/application.h"

int main(int argc, char **argv)
{
    platform::Application app(argc, argv);
    CreateForms(app);
    FrameForm->show();
    const int status = app.exec();
    delete Form2;
    delete FrameForm;
    return status;
}
