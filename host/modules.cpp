/*
 * Finds and opens shared libraries through the system's dynamic loader. LoadModule builds
 * candidate paths from folders and names, and opens the first one that exists as a file; only a
 * bare name matching no file goes on to the loader's own search. The handles are the loader's own
 * and nothing is recorded here, so a caller keeps its handle for symbol lookups and for the
 * release.
 */
#include "host/modules.h"

#include "host/drives.h"
#include "host/files.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cctype>
#include <vector>

namespace host {

std::string ProgramFolder() {
    char buffer[4096];
    // readlink writes no terminating zero, so the string is built from the returned count.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return std::string();
    std::string path(buffer, static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

namespace {

// A fuzzing build keeps every library it loads: libFuzzer holds on to their coverage counters,
// which an unload would leave pointing at unmapped memory.
#ifdef TBO_FUZZ_BUILD
constexpr int kKeepLoaded = RTLD_NODELETE;
#else
constexpr int kKeepLoaded = 0;
#endif

bool EndsWithDllIgnoringCase(const std::string &name) {
    if (name.size() < 4)
        return false;
    std::string tail = name.substr(name.size() - 4);
    for (char &c : tail)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".dll";
}

} // namespace

void *LoadModule(const std::string &fileName, std::string *error) {
    // "CODEC.DLL" gives the candidates "CODEC.DLL" and "CODEC.so", tried in that order within each
    // folder.
    std::vector<std::string> names{fileName};
    if (EndsWithDllIgnoringCase(fileName))
        names.push_back(fileName.substr(0, fileName.size() - 4) + ".so");

    bool hasFolder = fileName.find_first_of("/\\") != std::string::npos;
    std::vector<std::string> folders;
    if (hasFolder) {
        folders.push_back(std::string());
    } else {
        std::string program = ProgramFolder();
        if (!program.empty())
            folders.push_back(program + "/");
        folders.push_back("./");
    }
    for (const std::string &folder : folders) {
        for (const std::string &name : names) {
            std::string path = ResolvePath(folder + name);
            PathInfo info;
            if (!GetPathInfo(path, info) || info.isDirectory)
                continue;
            if (path.find('/') == std::string::npos)
                path = "./" + path; // a bare name would send dlopen to its own search
            // The first file found settles the search: if it does not load, its own error is
            // reported and no later candidate is tried.
            if (void *module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | kKeepLoaded))
                return module;
            if (error)
                *error = dlerror();
            return nullptr;
        }
    }
    if (!hasFolder) {
        for (const std::string &name : names)
            if (void *module = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL | kKeepLoaded))
                return module;
    }
    if (error) {
        // dlerror can be null here, since a name with a folder that matched no file never reached
        // dlopen.
        const char *reason = dlerror();
        *error = reason ? reason : "not found";
    }
    return nullptr;
}

void *GetModuleSymbol(void *module, const char *name) {
    if (!module || !name)
        return nullptr;
    return dlsym(module, name);
}

bool FreeModule(void *module) {
    return module && dlclose(module) == 0;
}

std::string ModuleFileOf(const void *address) {
    Dl_info info{};
    if (!address || !dladdr(address, &info) || !info.dli_fname)
        return {};
    return info.dli_fname;
}

} // namespace host
