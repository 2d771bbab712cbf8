// Device operations whose procedures are not built yet. Their buttons stay
// disabled until a connect succeeds, so these bodies are reached only from
// the few buttons that start enabled; they do nothing for now.
#include "app/form1.h"
