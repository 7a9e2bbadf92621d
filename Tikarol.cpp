#include "Application.h"
#include "Unit1.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    QApplication qt(argc, argv);
    vcl::TApplication application;
    return application.Execute([] {
        vcl::Application->Initialize();
        vcl::Application->CreateForm(Form1);
        vcl::Application->Run();
    });
}
