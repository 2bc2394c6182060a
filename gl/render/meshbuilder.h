#ifndef QOR_GL_RENDER_MESHBUILDER_H_
#define QOR_GL_RENDER_MESHBUILDER_H_

#include "gl/batch.h"
#include "gl/render/primitivebuilder.h"

#include <optional>

namespace Qor::GL {

class Mesh;

// Builds into a mesh: vertices go to its vertex array, and each primitive becomes a batch that
// the mesh may join to its last one.
class MeshBuilder : public PrimitiveBuilder {
public:
    explicit MeshBuilder(Mesh &mesh);

    // The following element indices count from the next vertex added.
    void offset_to_end();

protected:
    void begin_() override;
    void end_() override;
    void element_(unsigned index) override;
    // Joins the strips to the mesh's last batch at once, without batches of their own.
    void textured_rects_(const TexturedRect *rects, unsigned count) override;

private:
    Mesh &mesh_;
    // The open primitive's indices; kept between primitives for its storage.
    std::optional<Batch> batch_;
};

} // namespace Qor::GL

#endif
