// Tests see which system calls the program makes, with what, by standing in
// for them in the import table.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>

namespace k5::test {

// Puts `stand_in` in place of a system function in this executable's import
// table, where the program's calls look it up; puts the real one back when done.
class ImportHook {
 public:
  ImportHook(const char* dll, const char* name, void* stand_in) {
    auto* base = reinterpret_cast<uint8_t*>(GetModuleHandleW(nullptr));
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* imp = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); imp->Name; ++imp) {
      if (_stricmp(reinterpret_cast<const char*>(base + imp->Name), dll) != 0) continue;
      auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->OriginalFirstThunk);
      auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->FirstThunk);
      for (; names->u1.AddressOfData; ++names, ++slots) {
        if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
        auto* by_name = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
        if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), name) == 0) slot_ = &slots->u1.Function;
      }
    }
    if (!slot_) return;
    real_ = *slot_;
    Set(reinterpret_cast<ULONG_PTR>(stand_in));
  }
  ~ImportHook() {
    if (slot_) Set(real_);
  }
  bool hooked() const { return slot_ != nullptr; }
  template <class F>
  F real() const {
    return reinterpret_cast<F>(real_);
  }

 private:
  void Set(ULONG_PTR value) {
    DWORD old = 0;
    VirtualProtect(slot_, sizeof *slot_, PAGE_READWRITE, &old);
    *slot_ = value;
    VirtualProtect(slot_, sizeof *slot_, old, &old);
  }
  decltype(IMAGE_THUNK_DATA::u1.Function)* slot_ = nullptr;
  ULONG_PTR real_ = 0;
};

}  // namespace k5::test
