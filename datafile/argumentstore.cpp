/*
 * Creates and destroys a statement's arguments by hand inside raw bytes, following the letters and
 * offsets of info. That info is held by reference and read again on destruction, so it must
 * outlive the store.
 */
#include "datafile/argumentstore.h"

namespace Qor::DataFile {

ArgumentStore::ArgumentStore(const StatementInfo &i)
    : info(i)
    , heap_(i.size > inline_size ? new std::byte[i.size] : nullptr)
    , buffer_(heap_ ? heap_.get() : inline_)
{
    for (unsigned n = 0; n < info.signature.size(); ++n) {
        std::byte *slot = buffer_ + info.offsets[n];
        switch (info.signature[n]) {
        case 'b':
            new (slot) bool(false);
            break;
        case 'i':
            new (slot) long(0);
            break;
        case 'f':
            new (slot) double(0.0);
            break;
        case 's':
        case 'e':
            new (slot) std::string();
            break;
        default:
            break;
        }
    }
}

ArgumentStore::~ArgumentStore()
{
    for (unsigned n = 0; n < info.signature.size(); ++n) {
        char letter = info.signature[n];
        // Only strings need destroying; the other types hold no resources.
        if (letter == 's' || letter == 'e')
            text(n).~basic_string();
    }
}

} // namespace Qor::DataFile
