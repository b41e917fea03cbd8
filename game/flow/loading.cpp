/*
 * A tap on the object's button shows the loading panel, and a routine hides it again after 10
 * seconds.
 */
#include "game/flow/loading.h"

#include "engine/scene/object.h"
#include "engine/ui/ui.h"

namespace qv::game {

void Loading::start() {
    // An object without a Button gets no listener; ShowLoadingScreen can still be reached as a
    // bound operation.
    if (auto* button = object().get_component<Button>())
        button->add_listener([this] { ShowLoadingScreen(); });
}

void Loading::ShowLoadingScreen() {
    Loading_Panel.with([](Object& o) { o.set_active(true); });
    start_routine(WaitFor3Seconds());
}

Routine Loading::WaitFor3Seconds() {
    co_await seconds(10.0);
    Loading_Panel.with([](Object& o) { o.set_active(false); });
}

void Loading::bind(Binder<Loading>& b) {
    b.field("Loading_Panel", &Loading::Loading_Panel)
        .op("ShowLoadingScreen", &Loading::ShowLoadingScreen);
}
QV_COMPONENT(Loading);

}  // namespace qv::game
