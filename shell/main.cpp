#include "HEApplication.h"

int main()
{
    auto* application = new HEApplication();
    application->Run();
    delete application;
    return 0;
}
