// The views' QML modules import one another in one direction only: a module that imports a
// module which imports it back cannot be understood (or moved) one at a time. The graph is read
// from the tree itself: each folder's module URI from its CMakeLists.txt, each QML file's
// `import Tessary...` lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using ModuleGraph = std::map<std::string, std::set<std::string>>;

std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The module a QML file belongs to: the URI declared by the nearest CMakeLists.txt above it
// that declares one, up to `root`.
std::optional<std::string> moduleOf(const std::filesystem::path& file, const std::filesystem::path& root) {
    static const std::regex uri(R"(URI\s+(Tessary(\.\w+)+))");
    for (auto folder = file.parent_path(); folder.string().size() >= root.string().size(); folder = folder.parent_path()) {
        std::smatch match;
        const std::string text = fileText(folder / "CMakeLists.txt");
        if (std::regex_search(text, match, uri)) return match[1].str();
        if (folder == root) break;
    }
    return std::nullopt;
}

// Every module under `root` with the other Tessary modules its QML files import.
ModuleGraph readGraph(const std::filesystem::path& root) {
    static const std::regex import(R"(^\s*import\s+(Tessary(\.\w+)+))");
    ModuleGraph graph;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.path().extension() != ".qml") continue;
        const auto module = moduleOf(entry.path(), root);
        if (!module) continue;
        auto& imports = graph[*module];
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);) {
            std::smatch match;
            if (std::regex_search(line, match, import) && match[1].str() != *module) imports.insert(match[1].str());
        }
    }
    return graph;
}

// One cycle of imports as the modules along it (first repeated last), or empty when none.
std::vector<std::string> findCycle(const ModuleGraph& graph) {
    std::map<std::string, int> state;  // 1 on the current path, 2 finished
    std::vector<std::string> path;
    std::vector<std::string> cycle;
    std::function<bool(const std::string&)> visit = [&](const std::string& module) {
        state[module] = 1;
        path.push_back(module);
        if (auto it = graph.find(module); it != graph.end())
            for (const std::string& next : it->second) {
                if (state[next] == 1) {
                    cycle.assign(std::find(path.begin(), path.end(), next), path.end());
                    cycle.push_back(next);
                    return true;
                }
                if (state[next] == 0 && visit(next)) return true;
            }
        path.pop_back();
        state[module] = 2;
        return false;
    };
    for (const auto& [module, imports] : graph)
        if (state[module] == 0 && visit(module)) return cycle;
    return {};
}

std::string joined(const std::vector<std::string>& modules) {
    std::string text;
    for (const std::string& m : modules) text += (text.empty() ? "" : " -> ") + m;
    return text;
}

}  // namespace

TEST(QmlModuleGraph, FindsACycleOfAnyLength) {
    struct Case {
        const char* name;
        ModuleGraph graph;
        bool cyclic;
    };
    const std::vector<Case> cases = {
        {"a chain", {{"A", {"B"}}, {"B", {"C"}}, {"C", {}}}, false},
        {"a diamond", {{"A", {"B", "C"}}, {"B", {"D"}}, {"C", {"D"}}}, false},
        {"two importing each other", {{"A", {"B"}}, {"B", {"A"}}}, true},
        {"a ring of three", {{"A", {"B"}}, {"B", {"C"}}, {"C", {"A"}}}, true},
        {"a ring behind a chain", {{"A", {"B"}}, {"B", {"C"}}, {"C", {"D"}}, {"D", {"B"}}}, true},
    };
    for (const Case& c : cases) {
        const auto cycle = findCycle(c.graph);
        EXPECT_EQ(!cycle.empty(), c.cyclic) << c.name << ": " << joined(cycle);
        if (!cycle.empty()) {
            EXPECT_EQ(cycle.front(), cycle.back()) << c.name;
        }
    }
}

TEST(QmlModuleGraph, TheViewsModulesImportOneWay) {
    const std::filesystem::path root = std::filesystem::path(TESSARY_SOURCE_DIR) / "src";
    const ModuleGraph graph = readGraph(root);
    ASSERT_TRUE(graph.count("Tessary.Ui.Chrome")) << "no modules found under " << root;
    for (const auto& [module, imports] : graph)
        for (const std::string& imported : imports)
            EXPECT_TRUE(graph.count(imported)) << module << " imports " << imported << ", which no folder declares";
    EXPECT_EQ(joined(findCycle(graph)), "") << "a cycle of QML module imports";
    EXPECT_TRUE(graph.at("Tessary.Ui.Chrome").empty()) << "the shared controls import no other views";
}
