#define A B B
#define B A A
A
float x[3] = {1,-2,3e-1};
