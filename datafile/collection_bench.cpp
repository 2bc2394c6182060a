#include "datafile/builtinsource.h"
#include "datafile/collection.h"
#include "datafile/objectloader.h"
#include "datafile/packsource.h"
#include "datafile/packwriter.h"
#include "datafile/parser.h"
#include "io/memory.h"

#include <string>
#include <vector>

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

} // namespace

BENCHMARK(collection_file_load)->Unit(benchmark::kMillisecond);
BENCHMARK(pack_collection_file_load)->Unit(benchmark::kMillisecond);
BENCHMARK(collection_get_held)->Unit(benchmark::kMicrosecond);
BENCHMARK(single_items_load)->Unit(benchmark::kMillisecond);
