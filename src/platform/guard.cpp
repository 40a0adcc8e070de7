/*
 * Turns whatever a handler throws into one ShowError call and a false return.
 */
#include "platform/guard.h"

#include <exception>
#include <new>

namespace k5 {

bool Guard(ErrorSink& sink, const std::function<void()>& handler) {
  try {
    handler();
    return true;
  } catch (const std::bad_alloc&) {
    // Must come before std::exception, its base class.
    sink.ShowError("メモリが不足しています");
  } catch (const std::exception& e) {
    sink.ShowError(e.what());
  } catch (...) {
    sink.ShowError("不明なエラーが発生しました");
  }
  return false;
}

}  // namespace k5
