// The program's entry: the application object, the main window, the event loop.
#include "ui/UVelmarin.h"
#include "ui/VelmarinApplication.h"

int main(int argc, char* argv[]) {
    VelmarinApplication app(argc, argv);
    TForm1 form1;
    form1.show();
    return app.exec();
}
