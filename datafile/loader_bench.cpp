/*
 * Times the loading of one generated scene from text, from the binary form and, where rapidjson is
 * present, from JSON. The data are generated before the timed loop; an iteration then parses them
 * and fills a new Scene, so parsing, the choice of actions and the growth of the vectors are all
 * in the measured time. Scene::Loader handles the outer statements and hands each block to a
 * Mesh::Loader by load_sub. The generators have to describe the same meshes with the same values,
 * or the times can't be compared.
 */
#include "datafile/objectloader.h"
#include "datafile/parser.h"
#include "datafile/testwriter.h"
#include "io/memory.h"

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#if __has_include(<rapidjson/document.h>)
#define QOR_HAVE_RAPIDJSON 1
#include <rapidjson/document.h>
#endif

namespace {

using namespace Qor::DataFile;

struct Mesh {
    std::string name;
    int material = 0;
    bool smooth = false;
    // Flat x, y, z triples: 32 vertex statements leave 96 floats here.
    std::vector<float> positions;

    class Loader : public ObjectLoader<Mesh> {
    public:
        explicit Loader(Mesh &m)
            : ObjectLoader<Mesh>(m)
        {
            add("material", &Mesh::material);
            add("smooth", &Mesh::smooth);
            // A statement appends three floats, so it needs a function and not a bound data
            // member.
            add("vertex", &Loader::vertex);
        }

    private:
        void vertex(float x, float y, float z)
        {
            obj->positions.insert(obj->positions.end(), {x, y, z});
        }
    };
};

struct Scene {
    std::vector<Mesh> meshes;

    class Loader : public ObjectLoader<Scene> {
    public:
        explicit Loader(Scene &s)
            : ObjectLoader<Scene>(s)
        {
            add("mesh", &Loader::mesh);
        }

    private:
        void mesh(const std::string &name)
        {
            // The reference must stay valid through load_sub. It does because a mesh block has no
            // keyword that adds to meshes; another emplace_back could move the vector's elements.
            Mesh &m = obj->meshes.emplace_back();
            m.name = name;
            Mesh::Loader sub(m);
            load_sub(sub);
        }
    };
};

constexpr unsigned meshes = 2000;
constexpr unsigned vertices = 32;

float coordinate(unsigned n)
{
    // Multiples of 0.25 from -8 (n = 0) to 16 (n = 96). They are exact in a float and in the six
    // decimals of std::to_string, so text and JSON carry the same values as the binary form.
    return static_cast<float>(n % 97) * 0.25f - 8.0f;
}

std::string text_form()
{
    std::string text;
    for (unsigned n = 0; n < meshes; ++n) {
        text += "mesh \"mesh_" + std::to_string(n) + "\"\n{\n\tmaterial " + std::to_string(n % 7) +
                ";\n\tsmooth true;\n";
        // std::to_string writes -8 as "-8.000000"; the decimal point keeps the arguments floats.
        for (unsigned v = 0; v < vertices; ++v)
            text += "\tvertex " + std::to_string(coordinate(v)) + " " +
                    std::to_string(coordinate(v + n)) + " " + std::to_string(coordinate(n)) + ";\n";
        text += "};\n";
    }
    return text;
}

std::string binary_form()
{
    TestWriter w;
    // Each definition ties a number to a keyword and its argument letters; the statements below
    // begin with that number.
    w.define(1, "mesh", "s").define(2, "material", "i").define(3, "smooth", "b");
    w.define(4, "vertex", "fff");
    for (unsigned n = 0; n < meshes; ++n) {
        // After the arguments comes the count of sub-statements: material, smooth and 32 vertices
        // make 34. It must match what follows; the inner statements have no block and end with 0.
        w.integer(1).string("mesh_" + std::to_string(n)).integer(vertices + 2);
        w.integer(2).integer(n % 7).integer(0);
        w.integer(3).boolean(true).integer(0);
        for (unsigned v = 0; v < vertices; ++v)
            w.integer(4).real(coordinate(v)).real(coordinate(v + n)).real(coordinate(n)).integer(0);
    }
    return w.bytes;
}

// The same meshes as JSON, the form the peer reads.
std::string json_form()
{
    std::string text = "[";
    for (unsigned n = 0; n < meshes; ++n) {
        // The comma goes before an item, not after it, so the last one leaves none trailing, which
        // JSON forbids.
        text += n ? ",\n" : "\n";
        text += "{\"mesh\": \"mesh_" + std::to_string(n) + "\", \"material\": " +
                std::to_string(n % 7) + ", \"smooth\": true, \"vertex\": [";
        for (unsigned v = 0; v < vertices; ++v)
            text += std::string(v ? ",\n\t" : "\n\t") + "[" + std::to_string(coordinate(v)) +
                    ", " + std::to_string(coordinate(v + n)) + ", " +
                    std::to_string(coordinate(n)) + "]";
        text += "]}";
    }
    return text + "\n]\n";
}

void set_counters(benchmark::State &state, std::size_t bytes)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
    // A mesh makes vertices + 3 statements: its own, material, smooth and 32 vertices. That is
    // 2000 * 35 = 70000 per iteration, and JSON is credited with the same number so that the rates
    // compare.
    state.counters["statements/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * meshes * (vertices + 3),
                           benchmark::Counter::kIsRate);
}

void load(benchmark::State &state, const std::string &data)
{
    for (auto _ : state) {
        // Source and scene are new in each iteration: parsing uses the source up, and a scene kept
        // from the last pass would go on growing.
        Qor::IO::Memory memory(data.data(), data.size());
        Parser parser(memory, "bench");
        Scene scene;
        Scene::Loader loader(scene);
        loader.load(parser);
        benchmark::DoNotOptimize(scene.meshes.data());
    }
    set_counters(state, data.size());
}

void load_text(benchmark::State &state)
{
    load(state, text_form());
}

void load_binary(benchmark::State &state)
{
    load(state, binary_form());
}

#ifdef QOR_HAVE_RAPIDJSON
// The peer: rapidjson's document, then the same objects filled from it.
void load_rapidjson(benchmark::State &state)
{
    const std::string json = json_form();
    for (auto _ : state) {
        rapidjson::Document document;
        // This form of Parse leaves its input unchanged, so the same string serves all iterations.
        document.Parse(json.c_str());
        Scene scene;
        for (const auto &item : document.GetArray()) {
            Mesh &m = scene.meshes.emplace_back();
            m.name = item["mesh"].GetString();
            m.material = item["material"].GetInt();
            m.smooth = item["smooth"].GetBool();
            for (const auto &vertex : item["vertex"].GetArray())
                for (const auto &x : vertex.GetArray())
                    m.positions.push_back(x.GetFloat());
        }
        benchmark::DoNotOptimize(scene.meshes.data());
    }
    set_counters(state, json.size());
}
BENCHMARK(load_rapidjson)->Unit(benchmark::kMillisecond);
#endif

} // namespace

BENCHMARK(load_text)->Unit(benchmark::kMillisecond);
BENCHMARK(load_binary)->Unit(benchmark::kMillisecond);
