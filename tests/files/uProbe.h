#pragma once
// A small stored class for the file-format tests: one key of every kind, a
// count key with its family of ten members and an over-long key.

#include "files/uFileSet.h"

#include <memory>
#include <string>
#include <vector>

class TProbe : public TFileObject
{
public:
    int GetNum() const { return Num; }
    void SetNum(int v) { Num = v; }
    const std::string &GetText() const { return Text; }
    void SetText(const std::string &s) { Text = s; }

    int Num = 0;
    double Real = 0;
    bool Flag = false;
    TColor Color = 0;
    int X = 0;
    int Y = 0;
    std::string Text;
    TDWFont Font;
    int Mode = 0;
    int Qty = 2;
    int Items[10] = {};
    std::string Long;
    // Setter calls in order, with the EEIndex each one saw.
    std::vector<std::string> Log;
};

// The section "DWPROBE"; its factory makes a new TProbe (kept in Probes()).
TFLSet *ProbeSet();
TFLFamily &ProbeItems();
std::vector<std::unique_ptr<TProbe>> &Probes();
