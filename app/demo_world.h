#pragma once
// Stands in for the placement store and its loaders until they are built:
// places the buildings of "Config/Dat/demo_yard.ipb" and the dummies of
// "Config/Dat/demo_props.ipb", then a few drifting props by hand.
void PlaceDemoWorldEntities();
