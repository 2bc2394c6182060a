/*
 * Measures how fast the parser reads a generated data file, plain and compressed, against
 * rapidjson reading equivalent JSON where that library is available. The inputs are built before
 * the timed loops, so each iteration covers setting up a reader and one full pass over the data.
 * Rates are in bytes of input, which differ between the text and JSON forms, so the times per pass
 * compare more directly than the rates.
 */
#include "datafile/parser.h"
#include "io/memory.h"

#include <string>

#include <benchmark/benchmark.h>
#include <zlib.h>

#if __has_include(<rapidjson/reader.h>)
#define QOR_HAVE_RAPIDJSON 1
#include <rapidjson/reader.h>
#endif

namespace {

// Shared by both generators; changing it changes the text and the JSON alike.
constexpr unsigned items = 20000;

// A data file of the usual kind: items with named blocks of numbers, strings and symbols.
std::string generate_text()
{
    std::string text = "// generated\n";
    for (unsigned n = 0; n < items; ++n) {
        text += "material \"surface_" + std::to_string(n) + "\"\n{\n";
        // The remainder supplies the whole part of the number: item 101 gets 1.125.
        text += "\tdiffuse 0.8 0.25 " + std::to_string(n % 100) + ".125 1.0;\n";
        text += "\ttexture \"textures/wall_" + std::to_string(n % 17) + ".png\" repeat;\n";
        text += "\tshininess " + std::to_string(n % 128) + ";\n";
        text += "\tpass shadow { cull back; depth_test true; };\n";
        text += "};\n";
    }
    return text;
}

// The same information as JSON, the form the peer reads.
std::string generate_json()
{
    std::string text = "[\n";
    for (unsigned n = 0; n < items; ++n) {
        // The comma goes before each item but the first, since JSON allows none after the last.
        text += n ? ",\n" : "";
        text += "{\"material\": [\"surface_" + std::to_string(n) + "\", {\n";
        text += "\t\"diffuse\": [0.8, 0.25, " + std::to_string(n % 100) + ".125, 1.0],\n";
        text += "\t\"texture\": [\"textures/wall_" + std::to_string(n % 17) + ".png\", \"repeat\"],\n";
        text += "\t\"shininess\": " + std::to_string(n % 128) + ",\n";
        text += "\t\"pass\": [\"shadow\", {\"cull\": \"back\", \"depth_test\": true}]\n";
        text += "}]}";
    }
    return text + "\n]\n";
}

// The text behind the control statement that compresses the rest of the file.
std::string generate_compressed()
{
    const std::string text = generate_text();
    // compress2 takes the capacity in size and leaves the length used there, so the buffer starts
    // at the upper bound and is cut afterwards.
    uLongf size = compressBound(text.size());
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef *>(out.data()), &size,
              reinterpret_cast<const Bytef *>(text.data()), text.size(), 9);
    out.resize(size);
    return "__z;\n" + out;
}

// The size is what counts as processed per pass and may differ from data.size(), as it does for
// compressed input.
void parse(benchmark::State &state, const std::string &data, std::size_t size)
{
    for (auto _ : state) {
        // A parser runs through its input once, so each pass needs a new stream and parser.
        Qor::IO::Memory memory(data.data(), data.size());
        Qor::DataFile::Parser parser(memory, "bench");
        unsigned count = 0;
        // Counts top-level statements, 20000 for either input: "__z" is carried out but not
        // returned.
        while (parser.parse().valid)
            ++count;
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}

void parse_text(benchmark::State &state)
{
    const std::string text = generate_text();
    parse(state, text, text.size());
}

// Counted in bytes of the plain text, so that the rate compares with parse_text.
void parse_compressed(benchmark::State &state)
{
    // Both temporaries live until the call returns, and making them is not timed.
    parse(state, generate_compressed(), generate_text().size());
}

#ifdef QOR_HAVE_RAPIDJSON
struct CountingHandler : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, CountingHandler> {
    unsigned values = 0;
    // The base class sends the events not handled here to Default(), keys and brackets included.
    // Returning false would stop the reader.
    bool Default()
    {
        ++values;
        return true;
    }
};

// The peer: rapidjson's event reader over the same information.
void rapidjson_sax(benchmark::State &state)
{
    std::string json = generate_json();
    for (auto _ : state) {
        rapidjson::Reader reader;
        // The stream finds its end by the terminating null, which c_str() provides.
        rapidjson::StringStream stream(json.c_str());
        CountingHandler handler;
        reader.Parse(stream, handler);
        benchmark::DoNotOptimize(handler.values);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * json.size());
}
BENCHMARK(rapidjson_sax)->Unit(benchmark::kMillisecond);
#endif

} // namespace

BENCHMARK(parse_text)->Unit(benchmark::kMillisecond);
BENCHMARK(parse_compressed)->Unit(benchmark::kMillisecond);
