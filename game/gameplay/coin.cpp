#include "game/gameplay/coin.h"

#include "engine/audio/audio_source.h"
#include "engine/prefs/preferences.h"
#include "engine/scene/object.h"
#include "engine/scene/runtime.h"
#include "engine/ui/ui.h"
#include "game/progress/coins.h"

namespace qv::game {

void Coin::start() {
    // The level's coin counter shows the balance from the level's first frame, not the text it
    // was authored with until the first pickup.
    const int balance = Coins::Balance(runtime().prefs());
    coinText.with([balance](Text& t) { t.text = Coins::Label(balance); });
    CoinLabels::Add(runtime(), coinText);
}

void Coin::on_trigger_enter(Collider&) {
    // Two bodies can touch the coin in one physics step. The object goes at the end of the frame,
    // and a trigger going takes no more entries (Runtime::deliver_trigger_enter), so it pays once.
    AudioSource::play_clip_at_point(runtime(), coinSound, transform().position());
    auto& prefs = runtime().prefs();
    const int balance = Coins::Add(prefs, kValue);
    coinText.with([balance](Text& t) { t.text = Coins::Label(balance); });
    CoinLabels::Show(runtime());
    prefs.flush();
    object().destroy();
}

void Coin::bind(Binder<Coin>& b) {
    b.field("coinSound", &Coin::coinSound).field("coinText", &Coin::coinText);
}
QV_COMPONENT(Coin);

}  // namespace qv::game
