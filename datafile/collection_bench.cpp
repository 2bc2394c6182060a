#include "datafile/builtinsource.h"
#include "datafile/collection.h"
#include "datafile/collectionobjectloader.h"
#include "datafile/directorysource.h"
#include "datafile/objectloader.h"
#include "datafile/packsource.h"
#include "datafile/packwriter.h"
#include "datafile/parser.h"
#include "io/memory.h"
#include "io/testdir.h"

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

using namespace Qor::DataFile;

struct Item {
    int size = 0;

    class Loader : public ObjectLoader<Item> {
    public:
        explicit Loader(Item &i)
            : ObjectLoader<Item>(i)
        {
            add("size", &Item::size);
        }
    };
};

class Items : public Collection {
public:
    Items() { add_type<Item>().keyword("item"); }
};

constexpr unsigned items = 1000;

std::string item_name(unsigned n)
{
    return "item_" + std::to_string(n);
}

std::string collection_file()
{
    std::string text;
    for (unsigned n = 0; n < items; ++n)
        text += "item \"" + item_name(n) + "\" { size " + std::to_string(n) + "; };\n";
    return text;
}

// A client's collection file, loaded into a new collection.
void collection_file_load(benchmark::State &state)
{
    const std::string text = collection_file();
    for (auto _ : state) {
        Items coll;
        Qor::IO::Memory memory(text.data(), text.size());
        Parser parser(memory, "bench");
        Collection::Loader(coll).load(parser);
        benchmark::DoNotOptimize(&coll);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * items);
}

// The first item asked for of a pack's collection file loads the whole file.
void pack_collection_file_load(benchmark::State &state)
{
    std::string objects;
    for (unsigned n = 0; n < items; ++n)
        objects += "object \"" + item_name(n) + "\" \"item\";";
    PackWriter writer;
    writer.add_file("all.coll", collection_file(), objects);
    const std::string pack = writer.write();
    Qor::IO::Memory io(pack.data(), pack.size());
    PackSource source;
    source.add_pack_io(io, "bench");
    for (auto _ : state) {
        Items coll;
        coll.add_source(source);
        benchmark::DoNotOptimize(&coll.get<Item>(item_name(items / 2)));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * items);
}

// Items already held, as a show asks for them while it plays.
void collection_get_held(benchmark::State &state)
{
    const std::string text = collection_file();
    Items coll;
    Qor::IO::Memory memory(text.data(), text.size());
    Parser parser(memory, "bench");
    Collection::Loader(coll).load(parser);
    std::vector<std::string> names;
    for (unsigned n = 0; n < items; n += 7)
        names.push_back(item_name(n));
    for (auto _ : state)
        for (const std::string &name : names)
            benchmark::DoNotOptimize(&coll.get<Item>(name));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * names.size()));
}

// Single-item files loaded on demand, one request each, as a show asks for its files.
void single_items_load(benchmark::State &state)
{
    std::vector<std::string> names, texts;
    for (unsigned n = 0; n < items; ++n) {
        names.push_back(item_name(n));
        texts.push_back("size " + std::to_string(n) + ";");
    }
    BuiltinSource source;
    for (unsigned n = 0; n < items; ++n)
        source.add_object(names[n], texts[n].c_str());
    for (auto _ : state) {
        Items coll;
        coll.add_source(source);
        for (const std::string &name : names)
            benchmark::DoNotOptimize(&coll.get<Item>(name));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * items);
}

// The lowest frame of a link's loader so far.
std::uintptr_t deepest_frame = UINTPTR_MAX;

std::uintptr_t this_frame()
{
    return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
}

// Names the next link of its collection, as the links of a long chain in the data do.
struct Link {
    int id = 0;
    Link *next = nullptr;

    class Loader : public CollectionObjectLoader<Link> {
    public:
        Loader(Link &l, Collection &c)
            : CollectionObjectLoader<Link>(l, c)
        {
            deepest_frame = std::min(deepest_frame, this_frame());
            add("id", &Link::id);
            add("next", &Link::next);
        }
    };
};

constexpr unsigned links = 200;

std::string link_name(unsigned n)
{
    return "n" + std::to_string(n) + ".link";
}

std::string link_text(unsigned n)
{
    return "id " + std::to_string(n) + ";" +
           (n + 1 < links ? " next \"" + link_name(n + 1) + "\";" : "");
}

// Links made by its creator, when it has one, else loaded from its source.
class Links : public Collection {
public:
    Links() { add_type<Link>().keyword("link").suffix(".link").creator(&Links::create); }

    bool made = false;

private:
    Link *create(const std::string &name)
    {
        if (!made)
            return nullptr;
        deepest_frame = std::min(deepest_frame, this_frame());
        const unsigned n = static_cast<unsigned>(std::stoul(name.substr(1)));
        auto link = std::make_unique<Link>();
        link->id = static_cast<int>(n);
        if (n + 1 < links)
            link->next = &get<Link>(link_name(n + 1));
        return link.release();
    }
};

// A chain of links, each loaded within the load of the one before, from a source of each kind
// and from a creator: the time per link, and the stack that each level of loads takes.
void chain_load(benchmark::State &state, const std::function<void(Links &)> &serve)
{
    std::uintptr_t top = 0;
    deepest_frame = UINTPTR_MAX;
    for (auto _ : state) {
        Links coll;
        serve(coll);
        top = this_frame();
        benchmark::DoNotOptimize(&coll.get<Link>(link_name(0)));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * links);
    state.counters["stack_per_level"] = static_cast<double>(top - deepest_frame) / links;
}

void chain_load_builtin(benchmark::State &state)
{
    // Where the source reads them.
    std::list<std::string> texts;
    BuiltinSource source;
    for (unsigned n = 0; n < links; ++n)
        source.add_object(link_name(n), texts.emplace_back(link_text(n)).c_str());
    chain_load(state, [&](Links &coll) { coll.add_source(source); });
}

void chain_load_directory(benchmark::State &state)
{
    Qor::IO::TestDir dir;
    for (unsigned n = 0; n < links; ++n)
        dir.create(link_name(n), link_text(n));
    DirectorySource source;
    source.add_directory(dir.path(""), true);
    chain_load(state, [&](Links &coll) { coll.add_source(source); });
}

void chain_load_pack(benchmark::State &state)
{
    PackWriter writer;
    for (unsigned n = 0; n < links; ++n)
        writer.add_file(link_name(n), link_text(n));
    Qor::IO::TestDir dir;
    PackSource source;
    source.add_pack_file(dir.create("links.qdp", writer.write()));
    chain_load(state, [&](Links &coll) { coll.add_source(source); });
}

// Each link the one item of a collection file of its own, which loads whole within the load of
// the link before.
void chain_load_collection_files(benchmark::State &state)
{
    PackWriter writer;
    for (unsigned n = 0; n < links; ++n)
        writer.add_file("c" + std::to_string(n) + ".coll",
                        "link \"" + link_name(n) + "\" { " + link_text(n) + " };",
                        "object \"" + link_name(n) + "\" \"link\";");
    Qor::IO::TestDir dir;
    PackSource source;
    source.add_pack_file(dir.create("links.qdp", writer.write()));
    chain_load(state, [&](Links &coll) { coll.add_source(source); });
}

void chain_load_creator(benchmark::State &state)
{
    chain_load(state, [](Links &coll) { coll.made = true; });
}

} // namespace

BENCHMARK(collection_file_load)->Unit(benchmark::kMillisecond);
BENCHMARK(pack_collection_file_load)->Unit(benchmark::kMillisecond);
BENCHMARK(collection_get_held)->Unit(benchmark::kMicrosecond);
BENCHMARK(single_items_load)->Unit(benchmark::kMillisecond);
BENCHMARK(chain_load_builtin)->Unit(benchmark::kMicrosecond);
BENCHMARK(chain_load_directory)->Unit(benchmark::kMicrosecond);
BENCHMARK(chain_load_pack)->Unit(benchmark::kMicrosecond);
BENCHMARK(chain_load_collection_files)->Unit(benchmark::kMicrosecond);
BENCHMARK(chain_load_creator)->Unit(benchmark::kMicrosecond);
