/*
 * Holds the single definitions of the static manager pointers and the default resource folders;
 * all the pointers start null, and handles skip reference counting while theirs is null.
 */
#include "graphics/GeomDataManager.h"
#include "graphics/IShaderManager.h"
#include "graphics/ITextureManager.h"

ITextureManager* ITextureManager::manager = nullptr;
GeomDataManager* GeomDataManager::manager = nullptr;
IShaderManager* IShaderManager::manager = nullptr;

const char* ITextureManager::path = "../data/resources/textures";
const char* GeomDataManager::path = "../data/resources/bodies";

template <> IResourceManager<ITexture>* ResourceHandle<ITexture>::m_rcManager = nullptr;
template <> IResourceManager<GeometryData>* ResourceHandle<GeometryData>::m_rcManager = nullptr;
