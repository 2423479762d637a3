/*
 * Keeps the non-owning list of run-time functions and gives each definition a call that pops one
 * argument and pushes its evaluator's result.
 */
#include "expression/uDynaFunctions.h"

#include "expression/uIntConv.h"
#include "expression/uInterpreter.h"

std::vector<TDynaFunctionDefins *> DynaFunctionList;

namespace
{

// The argument count is ignored, because the constructor fixes it at one.
void CallDyna(TFunctionDefins *obj, int)
{
    auto *def = static_cast<TDynaFunctionDefins *>(obj);
    const double x = UPNStack.Pop();
    UPNStack.Push(def->Evaluator ? def->Evaluator(x) : ExprNaN);
}

} // namespace

TDynaFunctionDefins::TDynaFunctionDefins()
{
    Variadic = false;
    ArgMin = 1;
    ArgMax = 0;
    FuncCall.Obj = this;
    FuncCall.Proc = &CallDyna;
}

void CreateDynaFunctionList()
{
    DynaFunctionList.clear();
}

void AddDynaFunction(TDynaFunctionDefins *def)
{
    if (def)
        DynaFunctionList.push_back(def);
}

void ClearDynaFunctions()
{
    DynaFunctionList.clear();
}
