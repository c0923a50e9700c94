#include "weapons/projectile_butes.h"

#include "acttree/nodes/butes_tree.h"

ProjectileButes* DefaultProjectileButes() {
  return dynamic_cast<ProjectileButes*>(GetDefaultButes(ButesType::ProjectileButes));
}

const LaidOutButes* DefaultFrisbeeButes() {
  return dynamic_cast<const LaidOutButes*>(GetDefaultButes(ButesType::FrisbeeButes));
}
