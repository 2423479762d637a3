// The pictures of the edit handles: each handle shows a picture of its
// instrument, taken by rendering the instruments of a sheet in a few layers
// of its surface. GUI thread only, as the edit panel itself; the rendering
// flags of the handles are touched by nothing else.

#include "core/uHubHooks.h"
#include "elements/uDWControls.h"
#include "elements/uEditMode.h"
#include "elements/uSheet.h"
#include "files/uFileLoad.h"

#include <QPointer>
#include <QRegion>

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace
{

// The instrument lies on the surface, is shown and paints its whole bounds
// with an opaque ground of its own (no mask): its picture is opaque
// throughout and looks the same whatever lies under it.
bool FillsItsBounds(const TDWElement *e, const QWidget *surface)
{
    return e->parentWidget() == surface && e->isVisible() && !e->geometry().isEmpty() &&
           e->autoFillBackground() && e->palette().brush(e->backgroundRole()).isOpaque() &&
           e->mask().isEmpty();
}

} // namespace

void TEditPanel::TakePictures(const std::vector<TEditComp *> &handles)
{
    // Qt prepares every render by walking the whole window, which on a
    // sheet of many instruments costs far more than the drawing. The
    // instruments are therefore drawn in a few renders of the sheet's
    // surface, each of instruments that do not overlap (a layer), and the
    // pictures are cut from it. An instrument that cannot be drawn so (not
    // shown, shaped by a mask, without a ground of its own, very large, not
    // on the surface) is rendered on its own.
    // A sheet not on screen (one in the background, or the window in the
    // tray or closing) paints nothing, and Qt lays out the whole window
    // before each render of a widget not shown: the pictures are taken when
    // the handles are first painted.
    // The program is ending (a SIGTERM): pictures would only delay it.
    // The check is repeated before every render.
    // The handles with new pictures are repainted through one request of
    // the panel for the place they cover: Qt checks each widget that asks
    // for a repaint against all its later siblings, the other handles.
    QRect repaint;
    const struct TRepaint {
        TEditPanel *Panel;
        QRect &Area;
        ~TRepaint()
        {
            if (!Area.isEmpty())
                Panel->update(Area);
        }
    } repaintOnce{this, repaint};
    TSheetSurface *surface = Sheet->Surface();
    if (!surface->isVisible() || TerminationRequested.load()) {
        for (TEditComp *h : handles)
            h->FollowBounds(false);
        return;
    }
    // A handle that the handles above it hide wholly would take a picture
    // no one sees: a pile of instruments on one spot would cost one render
    // per instrument. It stays without one; when a handle above it moves
    // away or goes, its paint asks for its picture again.
    const std::unordered_set<const TEditComp *> hidden = HiddenUnderOthers(handles);
    std::vector<QPointer<TEditComp>> single;
    struct TLayer {
        std::vector<TEditComp *> Handles;
        std::vector<QRect> Rects; // the instruments' bounds when planned
        QRect Bounds;
    };
    std::vector<TLayer> layers;
    // A layer's picture stays below this many pixels.
    const qint64 maxArea = std::max<qint64>(
        qint64(4) * Sheet->viewport()->width() * Sheet->viewport()->height(), qint64(1) << 20);
    for (TEditComp *h : handles) {
        TDWElement *e = h->Element.data();
        if (!e)
            continue;
        if (hidden.count(h)) {
            h->FollowBounds(false);
            continue;
        }
        const QRect r = e->geometry();
        if (ProjectLoading || h->FRendering || !FillsItsBounds(e, surface) ||
            qint64(r.width()) * r.height() > maxArea) {
            single.emplace_back(h);
            continue;
        }
        TLayer *into = nullptr;
        for (TLayer &l : layers) {
            const QRect bounds = l.Bounds.united(r);
            if (qint64(bounds.width()) * bounds.height() > maxArea)
                continue;
            if (std::none_of(l.Rects.begin(), l.Rects.end(),
                             [&r](const QRect &o) { return o.intersects(r); })) {
                into = &l;
                break;
            }
        }
        if (!into)
            into = &layers.emplace_back();
        into->Handles.push_back(h);
        into->Rects.push_back(r);
        into->Bounds = into->Bounds.united(r);
    }
    for (const TLayer &l : layers) {
        if (TerminationRequested.load())
            return;
        std::vector<QPointer<TEditComp>> members(l.Handles.begin(), l.Handles.end());
        std::vector<QWidget *> instruments;
        // An instrument that asks for new bounds while the render delivers
        // its pending events is only noted, as in UpdateBounds.
        for (TEditComp *h : l.Handles) {
            h->FRendering = true;
            h->FBoundsAgain = false;
            instruments.push_back(h->Element.data());
        }
        const QPixmap all = surface->RenderOnly(l.Bounds, instruments);
        for (std::size_t i = 0; i < members.size(); ++i) {
            TEditComp *h = members[i].data();
            if (!h)
                continue;
            h->FRendering = false;
            const TDWElement *e = h->Element.data();
            if (all.isNull() || h->FBoundsAgain || !e || e->geometry() != l.Rects[i]) {
                single.emplace_back(h);
                continue;
            }
            h->setGeometry(l.Rects[i]);
            h->Picture = all.copy(l.Rects[i].translated(-l.Bounds.topLeft()));
            h->FPictureStale = false;
            repaint |= l.Rects[i];
        }
    }
    for (const QPointer<TEditComp> &h : single) {
        if (TerminationRequested.load())
            break;
        if (h && h->TakePicture(false))
            repaint |= h->geometry();
    }
}

std::unordered_set<const TEditComp *>
TEditPanel::HiddenUnderOthers(const std::vector<TEditComp *> &handles) const
{
    std::unordered_set<const TEditComp *> asked(handles.begin(), handles.end());
    QRect area;
    for (const TEditComp *h : handles)
        if (const TDWElement *e = h->Element.data())
            area |= e->geometry();
    // From the top of the panel down: what the handles passed so far cover
    // with an opaque picture, at the places they show it (a handle being
    // dragged shows its picture away from its instrument). A handle is
    // judged at its instrument's place, where its picture would go. Only
    // handles over the asked ones count, so the region stays small.
    std::unordered_set<const TEditComp *> hidden;
    QRegion covered;
    const TSheetSurface *surface = Sheet->Surface();
    const QObjectList &stack = children();
    for (auto it = stack.crbegin(); it != stack.crend() && !asked.empty(); ++it) {
        auto *h = qobject_cast<TEditComp *>(*it);
        if (!h || h->isHidden())
            continue;
        const TDWElement *e = h->Element.data();
        if (!e)
            continue;
        if (asked.erase(h) && !covered.isEmpty() &&
            QRegion(e->geometry()).subtracted(covered).isEmpty())
            hidden.insert(h);
        if (h->geometry().intersects(area) && h->size() == e->size() && FillsItsBounds(e, surface))
            covered += h->geometry();
    }
    return hidden;
}
