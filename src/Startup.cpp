#include "Startup.h"

#include "MDIFrame.h"
#include "Unit2.h"
#include "platform/application.h"
#include "platform/desktop.h"
#include "platform/resources.h"

void CreateForms(platform::Application &app)
{
    platform::keepNoSettings();
    platform::loadPlatformTranslations(app);
    app.setTitle(QStringLiteral("Pelinor 6.0"));
    app.setWindowIcon(platform::programIcon());
    FrameForm = new TFrameForm;
    Form2 = new TForm2;
    app.setSessionCloseQuery([] { return FrameForm->QueryCloseDocuments(); });
}
