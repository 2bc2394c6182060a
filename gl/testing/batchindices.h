#ifndef QOR_GL_TESTING_BATCHINDICES_H_
#define QOR_GL_TESTING_BATCHINDICES_H_

#include "gl/batch.h"

#include <vector>

namespace Qor::GL::Testing {

// The indices of a batch in order, restart indices as they are stored.
inline std::vector<unsigned> indices_of(const Batch &batch)
{
    std::vector<unsigned> result;
    for (unsigned i = 0; i < batch.size(); ++i)
        result.push_back(batch.get_index(i));
    return result;
}

} // namespace Qor::GL::Testing

#endif
