#include "MDIFrame.h"
#include "Unit2.h"
#include "platform/application.h"
#include "platform/resources.h"

int main(int argc, char **argv)
{
    platform::Application app(argc, argv);
    app.setTitle(QStringLiteral("Pelinor 6.0"));
    app.setWindowIcon(platform::programIcon());
    FrameForm = new TFrameForm;
    Form2 = new TForm2;
    app.setSessionCloseQuery([] { return FrameForm->QueryCloseDocuments(); });
    FrameForm->show();
    const int status = app.exec();
    delete Form2;
    delete FrameForm;
    return status;
}
