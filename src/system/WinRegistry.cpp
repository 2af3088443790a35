/*
 * Wraps one registry key for ANSI string and DWORD reads and writes. RegAccessor either opens or
 * creates a key, and then owns it and closes it, or attaches to a handle that it never closes.
 * Binding also builds two companion objects, whose buffers fit the key's longest value name and
 * longest sub-key name as RegQueryInfoKeyA reports them at bind time. Openness means the
 * companions exist, so reads and writes assume Open or Attach came first. String reads first ask
 * for the size and then read into a buffer one byte longer, so the result always ends.
 */
#include "system/WinRegistry.h"

#include <cstring>
#include <type_traits>
#include <vector>

#include "platform/Assert.h"
#include "platform/Handles.h"

namespace tessa {

namespace {

enum class NameKind { subKey, value };

// Characters needed for the key's longest name of the kind, terminator
// included; 0 when the key cannot be asked.
std::uint32_t NameBufferSize(HKEY key, NameKind kind) {
    DWORD count = 0;
    DWORD longest = 0;
    const LONG status =
        kind == NameKind::subKey
            ? RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &count, &longest, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr)
            : RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &longest,
                               nullptr, nullptr, nullptr);
    // The reported length excludes the terminator: a longest name of 12 characters gives 13.
    return status == ERROR_SUCCESS ? longest + 1 : 0;
}

std::unique_ptr<char[]> NameBuffer(std::uint32_t size) {
    // The () zero-fills the block; size 0 gives no block at all.
    return size != 0 ? std::unique_ptr<char[]>(new char[size]()) : nullptr;
}

using ScopedKey = platform::RegKey;

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

}  // namespace

namespace detail {

RegValueBase::RegValueBase(HKEY bound)
    : key(bound), size(NameBufferSize(bound, NameKind::value)) {
    buffer = NameBuffer(size);
}

}  // namespace detail

RegSubKeyBase::RegSubKeyBase(HKEY bound)
    : key(bound), size(NameBufferSize(bound, NameKind::subKey)) {
    buffer = NameBuffer(size);
}

// ---------------------------------------------------------------- RegAccessor

RegAccessor::RegAccessor() : key(nullptr), owned(false) {}

RegAccessor::~RegAccessor() { Close(); }

bool RegAccessor::Open(HKEY root, const char* path, bool create) {
    VQ_ASSERT(!IsOpen());
    HKEY opened = nullptr;
    LONG status;
    if (create) {
        DWORD disposition = 0;
        // RegCreateKeyExA also opens the key when it already exists.
        status = RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                                 &opened, &disposition);
    } else {
        status = RegOpenKeyExA(root, path, 0, KEY_ALL_ACCESS, &opened);
    }
    // On failure nothing is bound and the accessor stays closed.
    if (status != ERROR_SUCCESS) return false;
    ScopedKey guard(opened);  // closes the key should binding throw
    Bind(opened);
    // Released only after Bind has succeeded; from here on Close releases the handle because owned
    // is true.
    guard.release();
    owned = true;
    return true;
}

// owned stays false, so Close leaves the handle open.
bool RegAccessor::Attach(HKEY handle) {
    VQ_ASSERT(!IsOpen());
    Bind(handle);
    return true;
}

void RegAccessor::Bind(HKEY bound) {
    // Both companions or neither, even when the second cannot be made.
    std::unique_ptr<detail::RegValueBase> valueNames(new detail::RegValueBase(bound));
    std::unique_ptr<RegSubKeyBase> subKeyNames(new RegSubKeyBase(bound));
    // Members change only after both companions exist, so a throw leaves key, values and subKeys
    // as they were.
    key = bound;
    values = std::move(valueNames);
    subKeys = std::move(subKeyNames);
}

// Open means bound: the companions exist from Bind until Close.
bool RegAccessor::IsOpen() const { return subKeys != nullptr; }

void RegAccessor::Close() {
    if (owned) {
        RegCloseKey(key);
        owned = false;
    }
    // An attached key stays open for its owner; either way nothing is bound now.
    key = nullptr;
    subKeys.reset();
    values.reset();
}

void RegAccessor::Flush() {
    if (key != nullptr) RegFlushKey(key);
}

bool RegAccessor::DeleteSubKey(const char* name, bool flag) {
    // Deleting a whole tree is a job of its own elsewhere.
    if (flag) return false;
    return RegDeleteKeyA(key, name) == ERROR_SUCCESS;
}

bool RegAccessor::WriteDword(const char* name, DWORD value) {
    // Stores the four bytes of value as they lie in memory.
    return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)) ==
           ERROR_SUCCESS;
}

bool RegAccessor::ReadDword(const char* name, DWORD* out) {
    DWORD type = REG_NONE;
    DWORD data = 0;
    DWORD size = sizeof(data);
    // size goes in as 4, so a longer value fails the query and gives false before the type is
    // looked at.
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) != ERROR_SUCCESS)
        return false;
    // A value of another type that fits in four bytes is still refused.
    if (type != REG_DWORD) return false;
    *out = data;
    return true;
}

bool RegAccessor::WriteString(const char* name, const std::string& text) {
    // The size counts the terminator: "abc" is stored as 4 bytes.
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
}

bool RegAccessor::ReadString(const char* name, std::string& out) {
    DWORD type = REG_NONE;
    DWORD size = 0;
    // With null data, the first query returns only the type and the byte size.
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
    if (!IsStringType(type)) return false;

    // One byte more than stored, terminated here: a value stored without its
    // terminator still ends.
    std::vector<char> buffer(static_cast<size_t>(size) + 1, '\0');
    buffer[size] = '\0';
    // If the value grew between the two queries, the second query fails and false is returned with
    // out untouched.
    DWORD got = size;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &got) !=
        ERROR_SUCCESS)
        return false;
    // strnlen stops at the first NUL, so a REG_MULTI_SZ gives its first string and an unterminated
    // value ends at the extra byte.
    out.assign(buffer.data(), strnlen(buffer.data(), buffer.size()));
    return true;
}

}  // namespace tessa
