#include "/etc/hostname"
#include "../../../../etc/passwd"
#include <../../x.fxh>
FLOAT a = {1}
