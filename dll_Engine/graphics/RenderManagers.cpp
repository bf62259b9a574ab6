#include "graphics/GeomDataManager.h"
#include "graphics/IShaderManager.h"
#include "graphics/ITextureManager.h"

ITextureManager* ITextureManager::manager = nullptr;
GeomDataManager* GeomDataManager::manager = nullptr;
IShaderManager* IShaderManager::manager = nullptr;

template <> IResourceRefCounter* ResourceHandle<ITexture>::m_rcManager = nullptr;
