#ifndef QOR_DATAFILE_STATEMENTINFO_H_
#define QOR_DATAFILE_STATEMENTINFO_H_

#include <cstdint>
#include <string>
#include <vector>

namespace Qor::DataFile {

// The definition of one statement kind of the binary form, with the layout of its arguments in
// an ArgumentStore. Keyword and signature make it the action key of its statements.
struct StatementInfo {
    std::string keyword;
    std::string signature;
    // Bytes of argument storage.
    std::uint32_t size = 0;
    // Storage offset of each argument, one per signature letter.
    std::vector<std::uint32_t> offsets;
    // Tells definitions apart even where a redefinition reuses the storage of an old one, so
    // that loaders can remember the action of each; copies share it, 0 is none.
    std::uint64_t serial = 0;

    StatementInfo() = default;
    // Lays the arguments out in signature order, each aligned for its type: bool for 'b', long
    // for 'i', double for 'f', std::string for 's' and 'e'; other letters take no storage.
    StatementInfo(const std::string &kw, const std::string &sig);
};

} // namespace Qor::DataFile

#endif
