// Reads the project file into a Project: strict keys, typed values, the built-in
// catalogue and theme as defaults, and every limit of the package checked here,
// so that building never starts from a project that cannot work. Each table has
// its reader (project_parts.h); this file reads the small ones and keeps the
// order in which the tables are read, which is the order of their messages.
#include "tool/project/project.h"

#include "format/records.h"
#include "tool/defaults/ansi.h"
#include "tool/platform/errors.h"
#include "tool/defaults/names.h"
#include "tool/project/project_parts.h"
#include "tool/platform/run_program.h"

namespace fs = std::filesystem;

namespace {

toml::table parseProject(const std::string& path) {
    try {
        return toml::parse_file(path);
    } catch (const toml::parse_error& e) {
        std::string why(e.description());
        // Windows paths are the usual cause: "C:\Program Files" reads "\P" as an escape.
        if (why.find("escape sequence") != std::string::npos)
            why += " (in a \"...\" string write a backslash as \\\\, or use a literal 'single-quoted' string)";
        throw ToolError(EXIT_SYNTAX, placeText(path, int(e.source().begin.line), "") + ": " + why);
    }
}

// [product]: the names every language starts from; sets the installer's title.
LanguageDefaults readProduct(const ProjectContext& c, TableReader& top, Project& p) {
    std::optional<TableReader> product = top.table("product");
    if (!product) top.fail("", "the project needs a [product] table with a name", EXIT_PROJECT);
    std::optional<std::string> productName = product->text("name");
    if (!productName || productName->empty()) product->fail("", "the product needs a name");
    // Read first: every text after it is converted to the code page it names.
    // A project without the key keeps the code page its packages always had.
    p.codePage = product->choice("encoding", {"windows-1252", "utf-8"}).value_or(0) == 1 ? 65001 : 1252;
    setTextCodePage(p.codePage);
    LanguageDefaults d;
    d.block.codePage = p.utf8() ? CODE_PAGE_UTF8 : 0;
    d.productUtf8 = *productName;
    std::string productAnsi = toAnsi(*product, "name", d.productUtf8);
    if (productAnsi.size() > 200) product->fail("name", limitText("a product name", 200, productAnsi.size()), EXIT_LIMIT);
    d.titleUtf8 = product->text("title").value_or(d.productUtf8 + " Setup");
    p.title = toAnsi(*product, "title", d.titleUtf8);
    d.block.productName = productAnsi;
    d.block.defaultDirectory = packagePath(*product, "default_directory",
                                           ansiText(*product, "default_directory", "#Program Files#\\" + productAnsi));
    if (std::string why = destinationFault(d.block.defaultDirectory); !why.empty())
        product->fail(product->has("default_directory") ? "default_directory" : "name",
                      "\"" + d.block.defaultDirectory + "\" cannot be the destination: " + why);
    for (unsigned char ch : productAnsi)
        if (ch < 0x20 || ch == 0x7F) product->fail("name", "a product name holds no control character");
    readSoftwareEntry(*product, p.software);
    readProductTarget(c, *product, p);
    // A per-user product's own folder is the user's programs folder.
    if (p.target.scope == SCOPE_USER && !product->has("default_directory"))
        d.block.defaultDirectory = "#User Programs#\\" + productAnsi;
    product->finish();
    return d;
}

void readBuildTable(const ProjectContext& c, TableReader& top, Project& p) {
    std::optional<TableReader> build = top.table("build");
    if (!build) return;
    if (std::optional<std::string> out = build->text("output")) p.output = resolvePath(c, *out);
    if (std::optional<std::string> rt = build->text("runtime")) p.runtime = inputFile(c, *build, "runtime", *rt);
    p.volumeSize = uint64_t(build->integer("volume_size", 0, 0xFFFFFFFFll).value_or(0));
    if (p.volumeSize && p.volumeSize < 65536) build->fail("volume_size", "a volume holds at least 65536 bytes", EXIT_LIMIT);
    build->finish();
}

// [compression]: the records' method and block size, and the files' defaults.
struct FileCompression {
    uint8_t method = STREAM_ZLIB;
    int level = 9;
};

FileCompression readCompression(TableReader& top, Project& p) {
    FileCompression f;
    std::optional<TableReader> comp = top.table("compression");
    if (!comp) return f;
    f.method = uint8_t(comp->choice("method", {"zlib", "bzip2", "lzma"}).value_or(0) + 1);
    f.level = int(comp->integer("level", 1, 9).value_or(9));
    p.method = f.method;
    // Records follow the files, so that a bzip2 or LZMA runtime needs no inflate.
    p.recordMethod = uint8_t(comp->choice("records", {"none", "zlib", "bzip2", "lzma"}).value_or(f.method));
    p.blockSize = size_t(comp->integer("block_size", 65536, 64ll << 20).value_or(int64_t(p.blockSize)));
    p.solidBlockMib = uint32_t(comp->integer("solid_block_mib", 0, 1024).value_or(p.solidBlockMib));
    comp->finish();
    return f;
}

// [signing]: a command line split into words as a shell would, without any of
// a shell's expansions, or an array of words.
void readSigning(const ProjectContext& c, TableReader& top, Project& p) {
    std::optional<TableReader> sg = top.table("signing");
    if (!sg) return;
    p.signing.place = placeText(c.file, sg->line(), "signing");
    const toml::node* n = sg->node("command");
    if (!n) sg->fail("", "[signing] needs a command");
    if (n->is_string()) {
        std::string why;
        if (!splitCommandLine(n->as_string()->get(), p.signing.command, why)) sg->failAt(*n, "command", why);
    } else if (std::optional<std::vector<std::string>> words = sg->texts("command")) {
        p.signing.command = *words;
    }
    bool input = false, output = false;
    for (const std::string& w : p.signing.command) {
        input = input || w == "{input}";
        output = output || w == "{output}";
    }
    if (p.signing.command.empty() || !input || !output)
        sg->fail("command", "the signing command needs the words {input} and {output}");
    if (std::optional<std::string> env = sg->text("password_env")) p.signing.passwordVariable = *env;
    sg->finish();
}

void readPreview(TableReader& top, Project& p) {
    std::optional<TableReader> pv = top.table("preview");
    if (!pv) return;
    int page = pv->choice("page", PAGE_NAMES).value_or(0);
    int64_t language = pv->integer("language", 0, int64_t(p.languages.size()) - 1).value_or(0);
    p.preview = std::make_pair(uint16_t(page), uint16_t(language));
    pv->finish();
}

}  // namespace

Project readProject(const std::string& path) {
    ProjectContext c{};
    c.file = path;
    std::error_code ec;
    if (!fs::is_regular_file(fs::u8path(path), ec)) throw ToolError(EXIT_INPUT, path + ": project file not found");
    c.folder = fs::absolute(fs::u8path(path)).parent_path();
    toml::table root = parseProject(path);
    checkProjectKeys(root, c.file);
    TableReader top(root, "", &c.file);
    Project p;
    p.file = path;
    p.folder = c.folder.string();
    c.inputs = &p.inputs;

    setTextCodePage(CODE_PAGE_ANSI);
    LanguageDefaults d = readProduct(c, top, p);
    readBuildTable(c, top, p);
    FileCompression files = readCompression(top, p);
    OptionChoices options = readOptions(top);
    d.pages = options.pages;
    readRemember(top, d.block);
    readAppearance(c, top.table("appearance"), p, options.silent);
    if (!options.languageChooser) p.appearance.flags |= appearance::FLAG_NO_LANGUAGE_CHOOSER;
    readTitle(top, p);
    std::optional<TableReader> un = top.table("uninstaller");
    d.uninstallerTexts = readUninstaller(c, un, p.uninstaller);
    readLanguages(c, top, d, p);
    readFileRules(c, top, p, files.method, files.level);
    if (un) {
        // Removals name languages, so they are read once the languages are.
        readRegistryRemovals(*un, p);
        un->finish();
    }
    applyOptions(options, top, p);
    readRegistryValues(top, p);
    checkScope(top, p);
    readPreview(top, p);
    readSigning(c, top, p);
    top.finish();
    return p;
}
