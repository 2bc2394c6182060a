#ifndef QOR_CORE_REGISTEREDAPPLICATION_H_
#define QOR_CORE_REGISTEREDAPPLICATION_H_

#include "app/application.h"

#include <string>

namespace Qor {

// The base of a program's application class T, which registers T before main:
//
//     class Demo : public Qor::RegisteredApplication<Demo> {
//     public:
//         Demo(int argc, char **argv);
//     };
template <typename T>
class RegisteredApplication : public Application {
public:
    class Starter : public Application::Starter {
    public:
        Application *create_app(int argc, char **argv) override { return new T(argc, argv); }
    };

    explicit RegisteredApplication(const std::string &name = std::string())
        : Application(name)
    {
        // A static member of a template exists only where something names it; naming it
        // here, where T is always built, makes the registration happen.
        static_cast<void>(&starter);
    }

private:
    static Starter starter;
};

template <typename T>
typename RegisteredApplication<T>::Starter RegisteredApplication<T>::starter;

} // namespace Qor

#endif
