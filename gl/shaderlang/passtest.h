#ifndef QOR_GL_SHADERLANG_PASSTEST_H_
#define QOR_GL_SHADERLANG_PASSTEST_H_

#include "gl/shaderlang/declarationreorderer.h"
#include "gl/shaderlang/formatter.h"
#include "gl/shaderlang/functionresolver.h"
#include "gl/shaderlang/interfacegenerator.h"
#include "gl/shaderlang/programparser.h"
#include "gl/shaderlang/variableresolver.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace Qor::GL {

// A fixture for compiler passes: parses a module, runs passes over its stages, prints a stage
// as GLSL and has glslangValidator check or link the printed texts.
class PassTest : public ::testing::Test {
protected:
    ProgramSyntax::Module &parse(const std::string &text)
    {
        module_ = parser_.parse(text, "test.glsl", 1);
        return *module_;
    }

    ProgramSyntax::Stage &stage(ProgramSyntax::StageType type)
    {
        if (type == ProgramSyntax::SHARED)
            return module_->shared;
        for (auto &stage : module_->stages) {
            if (stage.type == type)
                return stage;
        }
        throw std::logic_error("no such stage in the module");
    }

    template <typename... Passes>
    static void run(ProgramSyntax::Stage &target)
    {
        (Passes().apply(target), ...);
    }

    // Extensions are named through extension_names, keyed by any stand-in pointer.
    std::string print(ProgramSyntax::Stage &target)
    {
        ProgramCompiler::Formatter formatter(
            [this](const Extension &extension) { return extension_names.at(&extension); });
        formatter.apply(target);
        return formatter.formatted;
    }

    // The printed stage without line directives and blank lines.
    std::string statements(ProgramSyntax::Stage &target)
    {
        std::istringstream text(print(target));
        std::string result;
        for (std::string line; std::getline(text, line);) {
            if (!line.empty() && line.rfind("#line", 0) != 0)
                result += line + "\n";
        }
        return result;
    }

    // The generation passes of the compiler without the legacy conversion, stage by stage.
    void generate(ProgramSyntax::Module &target, const Version &version = Version(3, 30))
    {
        for (auto &generated : target.stages) {
            generated.required_version = version;
            ProgramCompiler::DeclarationReorderer().apply(generated);
            ProgramCompiler::FunctionResolver().apply(generated);
            ProgramCompiler::VariableResolver().apply(generated);
            ProgramCompiler::InterfaceGenerator().apply(generated);
            ProgramCompiler::VariableResolver().apply(generated);
            ProgramCompiler::DeclarationReorderer().apply(generated);
            ProgramCompiler::FunctionResolver().apply(generated);
        }
    }

    // Optimises until no stage changes, starting over at the first stage after each removal.
    void optimize(ProgramSyntax::Module &target)
    {
        for (auto current = target.stages.begin(); current != target.stages.end();) {
            if (ProgramCompiler::optimize(*current))
                current = target.stages.begin();
            else
                ++current;
        }
    }

    // Empty when glslangValidator accepts the text as a shader of the stage, else its output.
    std::string validate(const std::string &glsl, ProgramSyntax::StageType type)
    {
        return run_validator({write(glsl, type)});
    }

    // Empty when the two texts compile and link as one program.
    std::string link(const std::string &vertex, const std::string &fragment)
    {
        return run_validator(
            {"-l", write(vertex, ProgramSyntax::VERTEX), write(fragment, ProgramSyntax::FRAGMENT)});
    }

    // A stand-in extension for a stage's required_extensions.
    Extension *extension(const std::string &name)
    {
        auto *key = reinterpret_cast<Extension *>(&extension_storage_.emplace_back(0));
        extension_names[key] = name;
        return key;
    }

    void SetUp() override
    {
        directory_ = std::filesystem::temp_directory_path() /
                     ("qor_passtest_" + std::to_string(::getpid()) + "_" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(directory_);
    }

    void TearDown() override { std::filesystem::remove_all(directory_); }

    std::map<const Extension *, std::string> extension_names;

private:
    std::string write(const std::string &glsl, ProgramSyntax::StageType type)
    {
        static const char *const suffixes[] = {".comp", ".vert", ".geom", ".frag"};
        auto path = directory_ / (std::to_string(files_++) + suffixes[type]);
        std::ofstream(path) << glsl << '\n';
        return path.string();
    }

    std::string run_validator(const std::vector<std::string> &arguments)
    {
        auto log = directory_ / "log";
        std::string command = "glslangValidator";
        for (const auto &argument : arguments)
            command += " '" + argument + "'";
        int status = std::system((command + " >'" + log.string() + "' 2>&1").c_str());
        if (status == 0)
            return {};
        std::ostringstream output;
        output << std::ifstream(log).rdbuf();
        return output.str().empty() ? "glslangValidator failed" : output.str();
    }

    ProgramParser parser_;
    ProgramSyntax::Module *module_ = nullptr;
    std::filesystem::path directory_;
    std::deque<int> extension_storage_;
    unsigned files_ = 0;
};

} // namespace Qor::GL

#endif
