/*
 * Sets up start-up and the application object, then initializes, creates the form and runs inside
 * Execute.
 */
#include "Application.h"
#include "Startup.h"
#include "Unit1.h"

int main(int argc, char *argv[]) {
    vcl::Startup startup(argc, argv);
    vcl::TApplication application;
    return application.Execute([] {
        vcl::Application->Initialize();
        vcl::Application->CreateForm(Form1);
        vcl::Application->Run();
    });
}
