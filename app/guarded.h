#pragma once
// Qt must never see an exception leave one of its event handlers: each
// handler runs inside RunGuarded, which reports what escaped and goes on.
#include <QtGlobal>
#include <exception>

namespace zaz {

template <class F>
void RunGuarded(const char* where, F&& body) {
    try {
        body();
    } catch (const std::exception& e) {
        qWarning("%s: %s", where, e.what());
    } catch (...) {
        qWarning("%s: unknown error", where);
    }
}

}  // namespace zaz
