#pragma once
// Stands in for the placement files until their loaders land: puts a few
// buildings, dummies and moving objects into the world at fixed places.
void PlaceDemoWorldEntities();
