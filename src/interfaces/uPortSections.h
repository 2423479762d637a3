#pragma once
// The keys every interface section shares: it begins with "disabled" and
// ends with "filterActive" and "filterBounds" (X = FilterLow,
// Y = FilterHigh); the class's own keys stand between. Used by the section
// declarations of the interface classes.

#include <string>

#include "files/uFileSet.h"
#include "interfaces/uDWPort.h"

template <class C> void DeclarePortHeadKeys()
{
    TFLEBool::Create("disabled", GetterOf<C>(&TDWPort::GetDisabled),
                     SetterOf<C>(&TDWPort::SetDisabled));
}

template <class C> void DeclarePortTailKeys()
{
    TFLEBool::Create("filterActive", GetterOf<C>(&TDWPort::GetFilterActive),
                     SetterOf<C>(&TDWPort::SetFilterActive));
    TFLEIntXY::Create("filterBounds", GetterOf<C>(&TDWPort::GetFilterLow),
                      SetterOf<C>(&TDWPort::SetFilterLow), GetterOf<C>(&TDWPort::GetFilterHigh),
                      SetterOf<C>(&TDWPort::SetFilterHigh));
}

// A text key bound to a std::string field of C.
template <class C> void DeclarePortTextKey(const char *key, std::string C::*field)
{
    TFLEString::Create(key, FieldGetter<C>(field), FieldSetter<C>(field));
}
