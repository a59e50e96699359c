// Mouse click zones. The editing screen adds a zone for every field each time it paints, so
// the same zone arrives again and again: an identical zone is moved to the end instead of
// being added twice, which keeps the list short and the answer the same (the zone added last
// answers a click).
#include <algorithm>
#include <vector>

#include "ui/backend.h"
#include "ui/keys.h"
#include "ui/kit.h"
#include "ui/kit_internal.h"

namespace {

using ui::kit::Rect;

struct Zone {
    Rect r;
    int id;
    v_zone_fn callback;
};

std::vector<Zone> zones;
// Far more than a screen of fields; the oldest zones go first if a caller keeps adding.
constexpr size_t zone_limit = 4096;

bool same(const Zone& a, const Zone& b)
{
    return a.r.top == b.r.top && a.r.left == b.r.left && a.r.bottom == b.r.bottom &&
           a.r.right == b.r.right && a.id == b.id && a.callback == b.callback;
}

}  // namespace

namespace ui::kit {

bool inside(Rect r, int row, int col)
{
    return row >= r.top && row <= r.bottom && col >= r.left && col <= r.right;
}

// The zone's callback says which key the click stands for; field_zone is the field click. A zone
// without a callback stands for its own id; a result of 0 stands for no key.
void zone_click(int row, int col)
{
    for (auto z = zones.rbegin(); z != zones.rend(); ++z) {
        if (!inside(z->r, row, col))
            continue;
        int code = z->callback != nullptr ? z->callback(z->id) : z->id;
        queue_key(code == key::field_zone ? key::field_click : code);
        return;
    }
}

void reset_zones() { zones.clear(); }

}  // namespace ui::kit

void vMouseAutoOn()
{
    if (ui::kit::backend != nullptr)
        ui::kit::backend->mouse(true);
}

void vMouseAutoOff()
{
    if (ui::kit::backend != nullptr)
        ui::kit::backend->mouse(false);
}

void vMouseAddZone(int r1, int c1, int r2, int c2, int id, v_zone_fn callback)
{
    if (r1 > r2 || c1 > c2)
        return;
    Zone zone{Rect{r1, c1, r2, c2}, id, callback};
    std::erase_if(zones, [&](const Zone& z) { return same(z, zone); });
    if (zones.size() >= zone_limit)
        zones.erase(zones.begin());
    zones.push_back(zone);
}

void vMouseClearZone(int r1, int c1, int r2, int c2)
{
    Rect area{r1, c1, r2, c2};
    std::erase_if(zones, [&](const Zone& z) {
        return ui::kit::inside(area, z.r.top, z.r.left) &&
               ui::kit::inside(area, z.r.bottom, z.r.right);
    });
}
