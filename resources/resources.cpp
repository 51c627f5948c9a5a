// The resources of this library are attached by the build; this file only
// gives the library an object of its own.
namespace helvora {
int resourcesLinked = 1;
}
