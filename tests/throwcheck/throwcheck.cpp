// Preloaded into a test run (LD_PRELOAD), this ends the process with a report
// where a C++ exception unwinds through a frame of a Qt library between its
// throw and its catch. Qt's widget and GUI libraries are built without
// exception cleanup here, so any such unwinding skips their destructors and
// guards; our commands must catch before their error reaches Qt.
//
// QtCore alone is built with exception tables, and its containers throw
// std::bad_alloc by design (qBadAlloc): that may unwind through QtCore's own
// frames. Anything else counts: any frame of another Qt library, and a QtCore
// frame (the signal and event dispatch) unwound by an exception of ours.
//
// How: the throw records the stack (each frame's code address and canonical
// frame address); the catch finds its own frame the same way. The frames of
// the throw's stack below the catching frame are the ones unwound.
#include <cxxabi.h>
#include <dlfcn.h>
#include <unwind.h>

#include <cerrno>   // program_invocation_short_name
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <typeinfo>

namespace {

constexpr int MaxFrames = 512;
constexpr int Kept = 16;   // exceptions in flight at once, rethrown ones included

struct Trace {
    void *object = nullptr;
    int count = 0;
    std::uintptr_t ip[MaxFrames];
    std::uintptr_t cfa[MaxFrames];
};

thread_local Trace traces[Kept];
thread_local unsigned nextTrace = 0;

_Unwind_Reason_Code collect(_Unwind_Context *context, void *arg)
{
    auto *trace = static_cast<Trace *>(arg);
    if (trace->count == MaxFrames)
        return _URC_END_OF_STACK;
    trace->ip[trace->count] = _Unwind_GetIP(context);
    trace->cfa[trace->count] = _Unwind_GetCFA(context);
    ++trace->count;
    return _URC_NO_REASON;
}

const char *libraryOf(std::uintptr_t ip, const char **symbol)
{
    Dl_info info {};
    if (!dladdr(reinterpret_cast<void *>(ip - 1), &info) || !info.dli_fname)
        return "?";
    *symbol = info.dli_sname ? info.dli_sname : "?";
    return info.dli_fname;
}

// Only our programs are watched: the peers that a test starts (LibreOffice,
// the print server's filters) inherit the preload and throw for their own
// reasons.
bool watched()
{
    static const bool ours = [] {
        const char *name = program_invocation_short_name;
        for (const char *prefix : {"pelinor", "tst_", "hostile-", "throwcheck-"})
            if (std::strncmp(name, prefix, std::strlen(prefix)) == 0)
                return true;
        return false;
    }();
    return ours;
}

bool isQt(const char *library)
{
    return std::strstr(library, "/libQt6") != nullptr;
}

bool isQtCore(const char *library)
{
    return std::strstr(library, "/libQt6Core.so") != nullptr;
}

// With THROWCHECK_LOG naming a file, each catch checked appends a line to it
// (the exception's type and the frames unwound), so a run can show that its
// errors were seen at all.
void log(const Trace &trace, std::uintptr_t catcher, const std::type_info *type)
{
    const char *path = std::getenv("THROWCHECK_LOG");
    if (!path || !*path)
        return;
    int unwound = 0;
    while (unwound < trace.count && trace.cfa[unwound] < catcher)
        ++unwound;
    if (FILE *file = std::fopen(path, "a")) {
        int status = 0;
        char *name = abi::__cxa_demangle(type ? type->name() : "?", nullptr, nullptr, &status);
        std::fprintf(file, "caught %s after %d frames, none of them Qt's\n", status == 0 ? name : "?", unwound);
        std::free(name);
        std::fclose(file);
    }
}

[[noreturn]] void report(const Trace &trace, std::uintptr_t catcher)
{
    std::fprintf(stderr, "throwcheck: an exception unwound through Qt frames between its throw and its catch:\n");
    std::fprintf(stderr, "  (catching frame %#lx)\n", static_cast<unsigned long>(catcher));
    for (int i = 0; i < trace.count && (trace.cfa[i] <= catcher || i < 4); ++i) {
        const char *symbol = "?";
        const char *library = libraryOf(trace.ip[i], &symbol);
        int status = 0;
        char *name = abi::__cxa_demangle(symbol, nullptr, nullptr, &status);
        std::fprintf(stderr, "  #%d %s%s in %s\n", i, status == 0 ? name : symbol,
                     trace.cfa[i] == catcher ? " (catches)" : "", library);
        std::free(name);
    }
    std::abort();
}

} // namespace

extern "C" {

void __cxa_throw(void *object, std::type_info *type, void (*destructor)(void *))
{
    using Throw = void (*)(void *, std::type_info *, void (*)(void *));
    static const auto real = reinterpret_cast<Throw>(dlsym(RTLD_NEXT, "__cxa_throw"));
    for (Trace &stale : traces)   // an earlier exception freed at the same address
        if (stale.object == object)
            stale.object = nullptr;
    Trace &trace = traces[nextTrace++ % Kept];
    trace.object = object;
    trace.count = 0;
    _Unwind_Backtrace(collect, &trace);
    real(object, type, destructor);
    __builtin_unreachable();
}

void *__cxa_begin_catch(void *header) noexcept
{
    using BeginCatch = void *(*)(void *);
    static const auto real = reinterpret_cast<BeginCatch>(dlsym(RTLD_NEXT, "__cxa_begin_catch"));
    void *object = real(header);
    if (!watched())
        return object;
    Trace here;
    _Unwind_Backtrace(collect, &here);
    if (here.count < 2)
        return object;
    const std::uintptr_t catcher = here.cfa[1];   // [0] is this function
    for (const Trace &trace : traces) {
        if (trace.object != object)
            continue;
        const char *symbol = "?";
        const bool thrownByQtCore = trace.count > 1 && isQtCore(libraryOf(trace.ip[1], &symbol));
        for (int i = 1; i < trace.count && trace.cfa[i] < catcher; ++i) {
            const char *library = libraryOf(trace.ip[i], &symbol);
            if (isQt(library) && !(thrownByQtCore && isQtCore(library)))
                report(trace, catcher);
        }
        log(trace, catcher, abi::__cxa_current_exception_type());
    }
    return object;
}

} // extern "C"
