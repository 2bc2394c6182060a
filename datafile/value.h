#ifndef QOR_DATAFILE_VALUE_H_
#define QOR_DATAFILE_VALUE_H_

#include "core/variant.h"

namespace Qor::DataFile {

// One argument of a statement. The variant holds exactly the type of the letter: long for 'i',
// double for 'f', std::string for 's', bool for 'b' and Symbol for 'e'.
struct Value {
    char signature = 0;
    Variant value;
};

} // namespace Qor::DataFile

#endif
