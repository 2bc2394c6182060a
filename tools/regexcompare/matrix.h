#ifndef QOR_TOOLS_REGEXCOMPARE_MATRIX_H_
#define QOR_TOOLS_REGEXCOMPARE_MATRIX_H_

#include "cell.h"

#include <vector>

namespace RegexCompare {

// The workloads on which the engines are compared, each a cell with a name of its own.
class Matrix {
public:
    static std::vector<Cell> cells();
};

} // namespace RegexCompare

#endif
