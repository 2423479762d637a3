/*
 * Builds the "DWPROBE" test section once and keeps the objects it creates. The section's factory
 * appends each new TProbe to Probes(), which owns it, and hands back a raw pointer. Every key's
 * getter and setter casts the file object back to TProbe through P and reads or writes one field.
 * The position and item setters append to Log so tests can check the order of calls. ProbeItems()
 * is filled only inside ProbeSet(), so it stays empty until ProbeSet() has run.
 */
#include "uProbe.h"

#include <algorithm>

std::vector<std::unique_ptr<TProbe>> &Probes()
{
    // Owns every probe the factory makes; each unique_ptr keeps its object in place when the
    // vector grows, so returned pointers stay valid.
    static std::vector<std::unique_ptr<TProbe>> probes;
    return probes;
}

TFLFamily &ProbeItems()
{
    // Empty until ProbeSet() assigns the item family to it.
    static TFLFamily items;
    return items;
}

namespace
{
TProbe *P(TFileObject *o)
{
    return ObjAs<TProbe>(o);
}
} // namespace

TFLSet *ProbeSet()
{
    // The static lambda runs on the first call only, so the set and its keys are created once, in
    // this order.
    static TFLSet *set = [] {
        TFLSet *s = TFLSet::Create("DWPROBE", []() -> TFileObject * {
            Probes().push_back(std::make_unique<TProbe>());
            return Probes().back().get();
        });
        TFLEInteger::Create("num", GetterOf<TProbe>(&TProbe::GetNum),
                            SetterOf<TProbe>(&TProbe::SetNum));
        TFLEReal::Create("real", FieldGetter<TProbe>(&TProbe::Real),
                         FieldSetter<TProbe>(&TProbe::Real));
        TFLEBool::Create("flag", FieldGetter<TProbe>(&TProbe::Flag),
                         FieldSetter<TProbe>(&TProbe::Flag));
        TFLEColor::Create("color", FieldGetter<TProbe>(&TProbe::Color),
                          FieldSetter<TProbe>(&TProbe::Color));
        TFLEIntXY::Create(
            "position", FieldGetter<TProbe>(&TProbe::X),
            [](TFileObject *o, const int &v) {
                P(o)->X = v;
                // Records which coordinate setter ran, so a test can see the order in which x and
                // y were set.
                P(o)->Log.push_back("x");
            },
            FieldGetter<TProbe>(&TProbe::Y),
            [](TFileObject *o, const int &v) {
                P(o)->Y = v;
                P(o)->Log.push_back("y");
            });
        TFLEString::Create("text", GetterOf<TProbe>(&TProbe::GetText),
                           SetterOf<TProbe>(&TProbe::SetText));
        TFLEFont::Create("font", FieldGetter<TProbe>(&TProbe::Font),
                         FieldSetter<TProbe>(&TProbe::Font));
        TFLEEnum::Create("mode", {"system", "point", "komma"}, FieldGetter<TProbe>(&TProbe::Mode),
                         FieldSetter<TProbe>(&TProbe::Mode));
        // The count key enables exactly the first Qty members of its family.
        TFLEInteger::Create(
            "itemQty",
            [](TFileObject *o) {
                // The family is shared by all probes, so a read also resets which members are
                // enabled from this probe's count.
                ProbeItems().EnableFirst(P(o)->Qty);
                return P(o)->Qty;
            },
            [](TFileObject *o, const int &v) {
                // Keeps the count within Items' ten slots: 12 becomes 10 and -1 becomes 0.
                P(o)->Qty = std::clamp(v, 0, 10);
                ProbeItems().EnableFirst(P(o)->Qty);
            });
        ProbeItems() = CreateFamily<TFLEInteger>(
            "item", 0, 9, TGetter<int>([](TFileObject *o) {
                // The index is written as one character, so index 3 logs "get item 3"; only 0 to 9
                // give a digit.
                P(o)->Log.push_back(std::string("get item ") + char('0' + EEIndex));
                return P(o)->Items[EEIndex];
            }),
            TSetter<int>([](TFileObject *o, const int &v) {
                P(o)->Items[EEIndex] = v;
                P(o)->Log.push_back(std::string("set item ") + char('0' + EEIndex));
            }));
        // Two members enabled at start, matching TProbe's default Qty of 2.
        ProbeItems().EnableFirst(2);
        TFLEString::Create("abcdefghijklmnopqrst", FieldGetter<TProbe>(&TProbe::Long),
                           FieldSetter<TProbe>(&TProbe::Long));
        return s;
    }();
    return set;
}
