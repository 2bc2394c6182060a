#ifndef QOR_DATAFILE_VALUE_H_
#define QOR_DATAFILE_VALUE_H_

#include "core/variant.h"

#include <string>

namespace Qor::DataFile {

// One argument of a statement. The variant holds exactly the type of the letter: long for 'i',
// double for 'f', std::string for 's', bool for 'b' and Symbol for 'e'.
struct Value {
    char signature = 0;
    Variant value;
    // An 'f' as written in the text and JSON forms, which the refusal of a number beyond its
    // parameter's type quotes; empty in the binary form, which holds the value alone.
    std::string text = std::string();
};

} // namespace Qor::DataFile

#endif
