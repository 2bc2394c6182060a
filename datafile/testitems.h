#ifndef QOR_DATAFILE_TESTITEMS_H_
#define QOR_DATAFILE_TESTITEMS_H_

// Item classes and a collection that registers them, for the collection and source tests.

#include "datafile/collection.h"
#include "datafile/collectionobjectloader.h"
#include "datafile/collectionsource.h"
#include "datafile/data_error.h"
#include "datafile/objectloader.h"
#include "io/seekable.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace Qor::DataFile::Test {

struct Texture {
    virtual ~Texture() = default;
};

struct Image : Texture {
    int size = 0;

    class Loader : public ObjectLoader<Image> {
    public:
        explicit Loader(Image &i)
            : ObjectLoader<Image>(i)
        {
            add("size", &Image::size);
        }
    };
};

struct Cube : Texture {
    int size = 0;

    class Loader : public ObjectLoader<Cube> {
    public:
        explicit Loader(Cube &c)
            : ObjectLoader<Cube>(c)
        {
            add("size", &Cube::size);
        }
    };
};

// Names a texture of its collection.
struct Material {
    Texture *texture = nullptr;
    int color = 0;

    class Loader : public CollectionObjectLoader<Material> {
    public:
        Loader(Material &m, Collection &c)
            : CollectionObjectLoader<Material>(m, c)
        {
            bind();
        }
        explicit Loader(Material &m)
            : CollectionObjectLoader<Material>(m)
        {
            bind();
        }

    private:
        void bind()
        {
            add("texture", &Material::texture);
            add("color", &Material::color);
        }
    };
};

// Cubes whose names start with "gen" are made, not loaded.
class Resources : public virtual Collection {
public:
    Resources()
    {
        add_type<Image>().keyword("image").base<Texture>();
        add_type<Cube>().suffix(".cub").keyword("cube").base<Texture>().creator(
            &Resources::make_cube);
        add_type<Material>().keyword("material");
    }

    int cubes_made = 0;

    Cube *make_cube(const std::string &name)
    {
        if (!name.starts_with("gen"))
            return nullptr;
        ++cubes_made;
        auto *cube = new Cube;
        cube->size = static_cast<int>(name.size());
        return cube;
    }
};

// Names another node of its collection.
struct Node {
    Node *next = nullptr;

    class Loader : public CollectionObjectLoader<Node> {
    public:
        Loader(Node &n, Collection &c)
            : CollectionObjectLoader<Node>(n, c)
        {
            add("next", &Node::next);
        }
    };
};

// Nodes loaded from its sources, or made by the creator that a test sets.
class Nodes : public Collection {
public:
    Nodes() { add_type<Node>().keyword("node").suffix(".node").creator(&Nodes::create); }

    std::function<Node *(Nodes &, const std::string &)> make;

private:
    Node *create(const std::string &name) { return make ? make(*this, name) : nullptr; }
};

// The number of nodes from node on.
inline std::size_t length_of(const Node &node)
{
    std::size_t length = 0;
    for (const Node *n = &node; n; n = n->next)
        ++length;
    return length;
}

// The error text of f, or empty when it throws nothing.
template <typename E = std::exception>
std::string error_of(const std::function<void()> &f)
{
    try {
        f();
    } catch (const E &e) {
        return e.what();
    }
    return "";
}

// The whole content of a stream, which is then deleted.
inline std::string read_all(IO::Seekable *stream)
{
    std::unique_ptr<IO::Seekable> owned(stream);
    std::string text;
    char buffer[256];
    while (unsigned n = owned->read(buffer, sizeof buffer))
        text.append(buffer, n);
    return text;
}

} // namespace Qor::DataFile::Test

#endif
