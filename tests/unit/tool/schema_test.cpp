// docs/pavo-project.schema.json against the tool's own key table: every key
// the readers may ask for is in the schema with the same type, and the schema
// has none that the tool would refuse. The examples are checked against the
// schema by tests/unit/tool/validate_projects.py.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "tool/project/project_keys.h"

namespace {

using json = nlohmann::json;

std::string coarseType(const json& s) {
    if (s.contains("type")) return s["type"].get<std::string>();
    std::set<std::string> types;
    const json alternatives = s.value("oneOf", json::array());
    for (const json& alternative : alternatives) types.insert(coarseType(alternative));
    std::string out;
    for (const std::string& t : types) out += (out.empty() ? "" : "|") + t;
    return out;
}

std::string join(const std::string& path, const std::string& name) { return path.empty() ? name : path + "." + name; }

void walk(const json& s, const std::string& path, std::set<std::string>& out);

// The tables a property's schema holds: itself, its items, its alternatives.
void descend(const json& s, const std::string& path, std::set<std::string>& out) {
    if (s.contains("properties") || (s.contains("additionalProperties") && s["additionalProperties"].is_object()))
        walk(s, path, out);
    if (s.contains("items")) descend(s["items"], path, out);
    const json alternatives = s.value("oneOf", json::array());
    for (const json& alternative : alternatives) descend(alternative, path, out);
}

void walk(const json& s, const std::string& path, std::set<std::string>& out) {
    const json properties = s.value("properties", json::object());
    for (auto& [name, sub] : properties.items()) {
        out.insert(path + "|" + name + "|" + coarseType(sub));
        descend(sub, join(path, name), out);
    }
    if (s.contains("additionalProperties") && s["additionalProperties"].is_object()) {
        const json& any = s["additionalProperties"];
        out.insert(path + "|*|" + coarseType(any));
        descend(any, join(path, "*"), out);
    }
}

TEST(Schema, DescribesExactlyTheToolsKeys) {
    std::ifstream in(PROJECT_SCHEMA);
    ASSERT_TRUE(in.good()) << PROJECT_SCHEMA;
    json schema = json::parse(in);
    std::set<std::string> inSchema, inTool;
    walk(schema, "", inSchema);
    for (const ProjectKey& k : projectKeys()) inTool.insert(std::string(k.table) + "|" + k.key + "|" + k.type);
    for (const std::string& k : inTool) EXPECT_TRUE(inSchema.count(k)) << "the schema lacks " << k;
    for (const std::string& k : inSchema) EXPECT_TRUE(inTool.count(k)) << "the tool has no key " << k;
    // The table's patterns are what readers are checked against.
    EXPECT_TRUE(knownProjectKey("language[3].texts.welcome", "2"));
    EXPECT_TRUE(knownProjectKey("appearance.pages.finish.controls[1]", "rect"));
    EXPECT_FALSE(knownProjectKey("product", "nmae"));
}

}  // namespace
