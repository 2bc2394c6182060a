#include "show/drawables.h"

#include "datafile/collection.h"
#include "datafile/data_error.h"
#include "gl/render/font.h"
#include "gl/render/mesh.h"
#include "gl/texture2d.h"
#include "gl/texture2darray.h"
#include "strings/formatter.h"

#include <list>
#include <stdexcept>
#include <string>
#include <vector>

namespace Qor::Show {

namespace {

// What leaves the item nothing to draw; empty when it has something.
std::string lack_of(const GL::Mesh &mesh)
{
    if (!mesh.get_n_vertices())
        return "no vertices";
    for (unsigned i = 0; i < mesh.get_n_batches(); ++i)
        if (mesh.get_batch(i).size())
            return {};
    return "no indices";
}

std::string lack_of(const GL::Texture2D &texture)
{
    // Storage gets GL memory with its first image.
    return texture.is_allocated(0) ? std::string() : "no image";
}

std::string lack_of(const GL::Texture3D &texture)
{
    if (!texture.get_width())
        return "no image";
    if (const auto slice = texture.get_unfilled_slice())
        return format("no image for layer %d", *slice);
    return {};
}

std::string lack_of(const GL::Font &font)
{
    if (font.get_glyphs().empty())
        return "no glyphs";
    try {
        // A texture of its own has no name of its own, so the font's is checked here.
        return lack_of(font.get_texture());
    } catch (const std::logic_error &) {
        return "no texture";
    }
}

template <typename T>
void check(const DataFile::Collection &collection)
{
    std::vector<const Variant *> items;
    std::list<std::string> names;
    collection.gather_items(&items, &names, *collection.get_type<T>(""), false);
    auto name = names.begin();
    for (const Variant *item : items) {
        const std::string lack = lack_of(*collection.extract<T>(*item));
        if (!lack.empty())
            throw DataFile::data_error(*name, 0, "nothing to draw: " + lack);
        ++name;
    }
}

} // namespace

void check_drawables(const DataFile::Collection &collection)
{
    // Textures before fonts, so that an empty sheet of a font is named itself.
    check<GL::Texture2D>(collection);
    check<GL::Texture3D>(collection);
    check<GL::Texture2DArray>(collection);
    check<GL::Font>(collection);
    check<GL::Mesh>(collection);
}

} // namespace Qor::Show
