// Registry access through the ANSI registry functions.
//
//   tessa::RegAccessor             one bound key: string and DWORD reads and
//                                  writes, flush, sub-key delete
//   tessa::RegSubKeyBase           sub-key name buffer of a bound key
//   tessa::detail::RegValueBase    value name buffer of a bound key
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

namespace tessa {

namespace detail {

// A buffer long enough for the key's longest value name (with terminator);
// size 0 and no buffer when the key cannot be asked.
class RegValueBase {
public:
    explicit RegValueBase(HKEY bound);
    RegValueBase(const RegValueBase&) = delete;
    RegValueBase& operator=(const RegValueBase&) = delete;

    std::uint32_t Size() const { return size; }

private:
    HKEY key;  // not owned
    std::unique_ptr<char[]> buffer;
    std::uint32_t size;
};

}  // namespace detail

// A buffer long enough for the key's longest sub-key name (with terminator);
// size 0 and no buffer when the key cannot be asked.
class RegSubKeyBase {
public:
    explicit RegSubKeyBase(HKEY bound);
    RegSubKeyBase(const RegSubKeyBase&) = delete;
    RegSubKeyBase& operator=(const RegSubKeyBase&) = delete;

    std::uint32_t Size() const { return size; }

private:
    HKEY key;  // not owned
    std::unique_ptr<char[]> buffer;
    std::uint32_t size;
};

// One registry key, bound once: opened (or created) by Open and then closed
// by Close or the destructor, or handed in by Attach and never closed here.
class RegAccessor {
public:
    RegAccessor();
    ~RegAccessor();
    RegAccessor(const RegAccessor&) = delete;
    RegAccessor& operator=(const RegAccessor&) = delete;

    // create: open the key, or make it when missing; otherwise open only.
    // Always asks for KEY_ALL_ACCESS.
    bool Open(HKEY root, const char* path, bool create);
    // Binds an already open key (such as HKEY_LOCAL_MACHINE) without owning it.
    bool Attach(HKEY handle);
    bool IsOpen() const;
    void Close();
    void Flush();

    // Deletes a sub key that has no sub keys of its own. Only flag false is
    // defined; true is refused.
    bool DeleteSubKey(const char* name, bool flag);

    bool WriteDword(const char* name, DWORD value);
    // True only for a REG_DWORD value; *out is left as it was otherwise.
    bool ReadDword(const char* name, DWORD* out);
    bool WriteString(const char* name, const std::string& text);
    // Accepts REG_SZ, REG_EXPAND_SZ (not expanded) and REG_MULTI_SZ (its
    // first string); out is left as it was on failure.
    bool ReadString(const char* name, std::string& out);

    const RegSubKeyBase* SubKeys() const { return subKeys.get(); }
    const detail::RegValueBase* Values() const { return values.get(); }

private:
    void Bind(HKEY bound);

    HKEY key;
    bool owned;
    std::unique_ptr<RegSubKeyBase> subKeys;
    std::unique_ptr<detail::RegValueBase> values;
};

}  // namespace tessa
