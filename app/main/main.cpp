/*
 * Hands the command line to Application::run and returns its result as the exit status.
 */
#include "app/application.h"

int main(int argc, char **argv)
{
    return Qor::Application::run(argc, argv, nullptr, nullptr);
}
