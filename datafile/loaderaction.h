#ifndef QOR_DATAFILE_LOADERACTION_H_
#define QOR_DATAFILE_LOADERACTION_H_

#include <string>

namespace Qor::DataFile {

class ArgumentStore;
class Loader;
struct Statement;

// What a loader does with the statements of one keyword and argument signature.
class LoaderAction {
public:
    virtual ~LoaderAction() = default;

    // Acts on a parsed statement.
    virtual void execute(Loader &loader, const Statement &st) const = 0;
    // Acts on the arguments of a binary statement loaded directly.
    virtual void execute(Loader &loader, const ArgumentStore &args) const = 0;
    // The signature accepted: one letter per argument, or a letter and "*" for any number.
    virtual std::string get_signature() const = 0;
};

} // namespace Qor::DataFile

#endif
