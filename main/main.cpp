// Quorvane: turns a bitmap picture into a program file for a TI-83 family calculator.
#include "main/startup.h"

int main(int argc, char** argv) {
  return RunQuorvane(argc, argv);
}
