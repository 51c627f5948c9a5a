/*
 * Defines helvora::cyclescoreLinked, an int with the value 1.
 */
namespace helvora {
int cyclescoreLinked = 1;
}
